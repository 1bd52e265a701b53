; KANALKIT installer: the programs for the current user (no administrator rights needed), the
; Start menu entries, a desktop shortcut if chosen, and the working folder Documents\KANALKIT
; where the tables live. The uninstaller removes exactly the files it installed and never the
; working folder.
; Made by scripts/package-windows.sh, which passes:
;   VERSION   e.g. 1.0
;   SOURCE    the deployed folder (the zip's content)
;   FILES     an include file with the install and uninstall lines of every file in SOURCE
;   OUTFILE   the setup.exe to write
;   ICON      the program's icon (kanalkit.ico), for the installer and the uninstaller
;   LICENSE   the GPL-3 text (LICENSE.txt, CR LF), for the licence page
;   WEBSITE   the project's web address, for the Apps entry (left out where there is none)
; 64-bit like the programs, so that it runs where they run (and under a 64-bit Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "FileFunc.nsh"

Name "KANALKIT ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\KANALKIT"
InstallDirRegKey HKCU "Software\KANALKIT" "InstallDir"
BrandingText "KANALKIT ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KANALKIT"
!define WORK "$DOCUMENTS\KANALKIT"
!define TOOL_ENTRY "KANALKIT-Tabellenwerkzeug"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_WELCOMEPAGE_TEXT "KANALKIT liest die Speicherkanäle eines YAESU FT-857D in eine Tabelle und schreibt sie zurück.$\r$\n$\r$\nDas Programm wird nur für Sie installiert. Ihre Tabellen kommen in den Ordner Dokumente\KANALKIT; die Deinstallation lässt sie dort."
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "KANALKIT starten"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LIESMICH.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "LIESMICH.txt anzeigen"
!insertmacro MUI_PAGE_WELCOME
; The GPL asks nobody to accept it in order to use the program: the page shows it and goes on
; with "Weiter", no check box to tick.
!define MUI_LICENSEPAGE_TEXT_TOP "KANALKIT ist freie Software unter der GNU General Public License, Version 3 oder später:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Sie dürfen KANALKIT benutzen, weitergeben und ändern, wie diese Lizenz es erlaubt; sie gilt auch für Ihre Weitergabe. Die Lizenzen der mitgelieferten Bibliotheken (Qt, MinGW) stehen in THIRD-PARTY-NOTICES.txt im Programmordner."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "KANALKIT wird von Ihrem Computer entfernt. Der Ordner Dokumente\KANALKIT mit Ihren Tabellen, den Einstellungen und der Demo bleibt, wie er ist."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; Version information, as Explorer shows it for setup.exe (and for the uninstaller it writes).
VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "KANALKIT"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "KANALKIT"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "KANALKIT ${VERSION} Installation"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "GNU General Public License"

!include "${FILES}"

Section "KANALKIT" SectionProgram
  SectionIn RO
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
  ; A command prompt in the working folder that finds kanalkit-table.exe: the program folder
  ; goes in front of PATH for this prompt only, and the tool shows how it is called.
  CreateShortCut "$SMPROGRAMS\KANALKIT\${TOOL_ENTRY}.lnk" "$SYSDIR\cmd.exe" \
    '/k set "PATH=$INSTDIR;%PATH%" && kanalkit-table --help' \
    "$SYSDIR\cmd.exe" 0 SW_SHOWNORMAL "" "Eingabeaufforderung für kanalkit-table im Ordner Dokumente\KANALKIT"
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
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\LIESMICH.txt"
  !ifdef WEBSITE
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  !endif
  ; The size Apps shows, in KB: the program folder as installed.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Verknüpfung auf dem Desktop" SectionDesktop
  SetShellVarContext current
  SetOutPath "${WORK}"
  CreateShortCut "$DESKTOP\KANALKIT.lnk" "$INSTDIR\kanalkit.exe" "" \
    "$INSTDIR\kanalkit.exe" 0 SW_SHOWNORMAL "" "FT-857D: Speicherkanäle lesen und senden"
  SetOutPath "$INSTDIR"
SectionEnd

; "KANALKIT starten" on the last page: in the working folder, as its entries start it.
Function StartProgram
  SetOutPath "${WORK}"
  Exec '"$INSTDIR\kanalkit.exe"'
  SetOutPath "$INSTDIR"
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; File by file: whatever else lies in the program folder (a table the user saved there) stays,
  ; and so does the folder then.
  !insertmacro UninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\KANALKIT\KANALKIT.lnk"
  Delete "$SMPROGRAMS\KANALKIT\KANALKIT schnell.lnk"
  Delete "$SMPROGRAMS\KANALKIT\${TOOL_ENTRY}.lnk"
  Delete "$SMPROGRAMS\KANALKIT\KANALKIT Demo.lnk"
  Delete "$SMPROGRAMS\KANALKIT\LIESMICH.lnk"
  Delete "$SMPROGRAMS\KANALKIT\KANALKIT entfernen.lnk"
  RMDir "$SMPROGRAMS\KANALKIT"
  Delete "$DESKTOP\KANALKIT.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\KANALKIT"
  ; Documents\KANALKIT is the user's: never touched here.
SectionEnd
