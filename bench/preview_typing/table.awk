# The typing benchmark's table, from the RESULT, PARTS, IDLE and PAINTING
# lines of preview-typing-bench (one run per page size and bare painting).

function field(name,   i, kv) {
  for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
  return ""
}
function run() { return field("lines") " " field("painting") }
$1 == "PAINTING" {
  painted[run()] = sprintf("the program paints %s, the bare window %s", field("program"), field("bare"))
}
$1 == "PARTS" {
  parts[run(), field("figure")] = sprintf("%8s %8s %8s %8s %8s %8s %8s", field("to_sent_ms"), field("to_answer_ms"), field("frame1_ms"), field("frame2_ms"), field("helper_ms"), field("to_input_ms"), field("to_listener_ms"))
}
$1 == "IDLE" {
  idle[run()] = sprintf("quillbay %s ms, bare %s ms", field("quillbay_frame_ms"), field("bare_frame_ms"))
}
$1 == "RESULT" {
  lines = run(); figure = field("figure")
  if (!(lines in seen)) { seen[lines] = 1; order[++count] = lines }
  if (figure == "quillbay-panel") {
    panel[lines] = sprintf("loads %s, req lines %s, lostLoads %s (last update %s ms)", field("loads"), field("reqs"), field("lost_loads"), field("last_update_ms"))
  } else {
    med[lines, figure] = field("median_ms"); p95[lines, figure] = field("p95_ms"); n[lines, figure] = field("samples")
    lag[lines, figure] = field("key_lag_median_ms")
  }
}
END {
  for (c = 1; c <= count; c++) {
    l = order[c]; split(l, key, " ")
    printf "\n%s-line page             median ms    p95 ms   samples   key lag ms\n", key[1]
    printf "  painting: %s\n", painted[l]
    split("quillbay bare-morph bare-reload", figures, " ")
    for (f = 1; f <= 3; f++) printf "  %-22s %9s %9s %9s %12s\n", figures[f], med[l, figures[f]], p95[l, figures[f]], n[l, figures[f]], lag[l, figures[f]]
    printf "  medians of the parts (ms):   to sent  answer  1st frame 2nd frame  frame's own work  (to input, to listener)\n"
    for (f = 1; f <= 3; f++) printf "  %-22s %s\n", figures[f], parts[l, figures[f]]
    printf "  frame interval before typing: %s\n", idle[l]
    q = med[l, "quillbay"]; m = med[l, "bare-morph"]; r = med[l, "bare-reload"]
    if (q > 0 && m > 0) {
      if (key[1] + 0 >= 5000) printf "  quillbay %.1f against 200 ms + 1.15 x bare morph = %.1f (goal: at most that; p95 %.1f against %.1f)\n", q, 200 + 1.15 * m, p95[l, "quillbay"], 200 + 1.15 * p95[l, "bare-morph"]
      else printf "  quillbay / bare morph: %.2f (goal <= 1.15; p95 %.2f)\n", q / m, p95[l, "quillbay"] / p95[l, "bare-morph"]
    }
    if (q > 0 && r > 0) printf "  bare reload / quillbay: %.2f (%sp95 %.2f)\n", r / q, ((key[1] + 0 >= 5000) ? "" : "goal >= 1.3; "), p95[l, "bare-reload"] / p95[l, "quillbay"]
    printf "  quillbay while typing: %s (goal: 0 loads, 0 req lines, 0 lostLoads)\n", panel[l]
  }
}
