#!/usr/bin/env bash
# Real channel memory (tests/data/real-memory) in the fast mode: read, the unchanged table sent
# back leaves every byte as it was (but the duplex code of splits the repeater sub-band rule
# sends with a shift); a table with one name changed, one frequency changed and one
# row added for an empty channel changes only those three channels, as the send's rule says.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/real_memory_lib.sh"

start_display
settings 1 38400
# The European channels 7 to 9 are splits to their own frequency in the 2 m repeater sub-band.
round_trip "$REAL/ft857-eu-allrecs.eeprom" --fast
round_trip "$REAL/ft857-us-allrecs.eeprom" --fast
