; KANALKIT installer: the programs for the current user (no administrator rights needed), the
; Start menu entries, and the working folder Documents\KANALKIT where the tables live. The
; uninstaller removes exactly the files it installed and never the working folder.
; Made by scripts/package-windows.sh, which passes:
;   VERSION   e.g. 1.0
;   SOURCE    the deployed folder (the zip's content)
;   FILES     an include file with the install and uninstall lines of every file in SOURCE
;   OUTFILE   the setup.exe to write
;   ICON      the program's icon (kanalkit.ico), for the installer and the uninstaller
; 64-bit like the programs, so that it runs where they run (and under a 64-bit Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

Name "KANALKIT ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\KANALKIT"
InstallDirRegKey HKCU "Software\KANALKIT" "InstallDir"
BrandingText "KANALKIT ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KANALKIT"
!define WORK "$DOCUMENTS\KANALKIT"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_WELCOMEPAGE_TEXT "KANALKIT liest die Speicherkanäle eines YAESU FT-857D in eine Tabelle und schreibt sie zurück.$\r$\n$\r$\nDas Programm wird nur für Sie installiert. Ihre Tabellen kommen in den Ordner Dokumente\KANALKIT; die Deinstallation lässt sie dort."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LIESMICH.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "LIESMICH.txt anzeigen"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

!include "${FILES}"

Section "KANALKIT"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The working folder: the tables, the settings and the demo radio's memory land here, never
  ; beside the programs. The demo has a folder of its own, so that trying it never replaces
  ; (or backs up over) a table read from the real radio.
  CreateDirectory "${WORK}"
  CreateDirectory "${WORK}\Demo"

  ; A shortcut's start-in folder is the output path at the moment it is made.
  CreateDirectory "$SMPROGRAMS\KANALKIT"
  SetOutPath "${WORK}"
  CreateShortCut "$SMPROGRAMS\KANALKIT\KANALKIT.lnk" "$INSTDIR\kanalkit.exe" "" \
    "$INSTDIR\kanalkit.exe" 0 SW_SHOWNORMAL "" "FT-857D: Speicherkanäle lesen und senden"
  CreateShortCut "$SMPROGRAMS\KANALKIT\KANALKIT schnell.lnk" "$INSTDIR\kanalkit.exe" "--fast" \
    "$INSTDIR\kanalkit.exe" 0 SW_SHOWNORMAL "" "KANALKIT im Schnellmodus"
  SetOutPath "${WORK}\Demo"
  CreateShortCut "$SMPROGRAMS\KANALKIT\KANALKIT Demo.lnk" "$INSTDIR\kanalkit.exe" "--demo" \
    "$INSTDIR\kanalkit.exe" 0 SW_SHOWNORMAL "" "KANALKIT mit simuliertem Funkgerät, ohne FT-857D"
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\KANALKIT\LIESMICH.lnk" "$INSTDIR\LIESMICH.txt"
  CreateShortCut "$SMPROGRAMS\KANALKIT\KANALKIT entfernen.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "Software\KANALKIT" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "KANALKIT"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "KANALKIT"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kanalkit.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; File by file: whatever else lies in the program folder (a table the user saved there) stays,
  ; and so does the folder then.
  !insertmacro UninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\KANALKIT\KANALKIT.lnk"
  Delete "$SMPROGRAMS\KANALKIT\KANALKIT schnell.lnk"
  Delete "$SMPROGRAMS\KANALKIT\KANALKIT Demo.lnk"
  Delete "$SMPROGRAMS\KANALKIT\LIESMICH.lnk"
  Delete "$SMPROGRAMS\KANALKIT\KANALKIT entfernen.lnk"
  RMDir "$SMPROGRAMS\KANALKIT"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\KANALKIT"
  ; Documents\KANALKIT is the user's: never touched here.
SectionEnd
