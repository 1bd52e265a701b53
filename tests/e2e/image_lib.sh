# Whole-radio backups and image restores through the simulator, judged by Debian's CHIRP
# (tests/chirp/chirp_judge.py, the system Python). Sourced after e2e_lib.sh.

REAL="$DATA/real-memory"
JUDGE=(/usr/bin/python3 "$DATA/../chirp/chirp_judge.py")

# backup EEPROM MODE...: kanalkit --image (and MODE) against the simulator holding EEPROM;
# the memory must stay as it was. Prints the box's first line.
backup() {
  local eeprom=$1 text
  shift
  start_sim --image "$eeprom" --save "$WORK/after-backup.eeprom"
  start_kanalkit --image "$@"
  keys alt+d v
  text=$(finished 900)
  wait_exit 30
  stop_sim
  cmp -s "$eeprom" "$WORK/after-backup.eeprom" || fail "the backup changed the radio's memory"
  echo "$text"
}

# judge_backup CHIRP.img: KANALKIT.img is CHIRP's image byte for byte before the trailer and
# opens in CHIRP by itself with every memory as in CHIRP's; KANALKIT.CSV and KANALKIT.MEM are
# there.
judge_backup() {
  "${JUDGE[@]}" same "$WORK/KANALKIT.img" "$1" || fail "CHIRP does not judge KANALKIT.img as $1"
  [[ -s $WORK/KANALKIT.CSV && -s $WORK/KANALKIT.MEM ]] || fail "no KANALKIT.CSV or KANALKIT.MEM"
}

# restore_edited EEPROM MODE...: CHIRP's image of EEPROM (the backup's bytes, which the backup
# tests prove alike), edited by CHIRP's own driver and saved by it, sent with kanalkit
# --restore; CHIRP judges the memory the simulator holds afterwards. Prints the edits and the box.
restore_edited() {
  local eeprom=$1 text edits
  shift
  "${JUDGE[@]}" clone "$eeprom" "$WORK/ORIGINAL.img" || fail "CHIRP could not make the image"
  edits=$("${JUDGE[@]}" edit "$WORK/ORIGINAL.img" "$WORK/EDITED.img") || fail "CHIRP could not edit"
  start_sim --image "$eeprom" --save "$WORK/after-restore.eeprom"
  start_kanalkit --restore EDITED.img "$@"
  keys alt+d z
  text=$(finished 900)
  wait_exit 30
  stop_sim
  "${JUDGE[@]}" restored "$eeprom" "$WORK/after-restore.eeprom" "$WORK/EDITED.img" ||
    fail "the restore of $edits did not leave what CHIRP's image says"
  echo "$edits: $text"
}
