#!/usr/bin/env bash
# The US real channel memory (189 channels in use) in the normal mode: read (about five
# minutes), the unchanged table sent back (about three) leaves every byte as it was. The fast
# mode test does the changed table on the same image.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/real_memory_lib.sh"

start_display
settings 1 38400
ONLY_UNCHANGED=1 round_trip "$REAL/ft857-us-allrecs.eeprom" ""
