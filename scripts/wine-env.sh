# The environment of every Wine run of ours; sourced by the scripts that start Wine (the build's
# emulator, the Wine tests' prefix and tests, the Wine benchmark). Wine's debug output is off
# unless WINEDEBUG asks for it. The menu builder is off, so no desktop menu entries are written
# to ~/.local (an installer's shortcuts included), and so are Mono and Gecko (mscoree, mshtml):
# set before the first wineboot, a new prefix never runs them either.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
