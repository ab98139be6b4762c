# Targets of the timing scripts, sourced by them once $work is made.
# verdict VALUE TARGET prints "met" (VALUE <= TARGET) or "MISSED"; a miss is noted in
# $work/missed, since verdicts are printed from subshells.
verdict() {
  v=$(awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t) ? "met" : "MISSED" }')
  [ "$v" = met ] || echo MISSED >>"$work/missed"
  echo "$v"
}
# Ends the script: exit 1 when a target was missed.
end_with_verdicts() {
  if [ -s "$work/missed" ]; then
    echo "$(wc -l <"$work/missed") target(s) MISSED"
    exit 1
  fi
  echo "all targets met"
}
