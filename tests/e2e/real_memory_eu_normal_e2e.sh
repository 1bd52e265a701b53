#!/usr/bin/env bash
# The European real channel memory (21 channels in use) in the normal mode: read, the unchanged
# table sent back leaves every byte as it was but the
# duplex code of the three splits in the 2 m repeater sub-band; one name, one frequency and one new channel change
# only those three channels. About a minute and a half.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/real_memory_lib.sh"

start_display
settings 1 38400
round_trip "$REAL/ft857-eu-allrecs.eeprom" ""
