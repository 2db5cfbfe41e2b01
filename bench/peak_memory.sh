#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# peak_memory.sh COMMAND [ARG...]: runs COMMAND and prints its peak resident
# memory split into anonymous memory (heap, the program's own buffers) and
# file pages. libtiff maps the TIFF inputs it reads, so every input page read
# counts in the plain peak (/usr/bin/time's "Maximum resident set size")
# although it is page cache the kernel can drop at will. Sampled every 10 ms.
"$@" &
pid=$!
anon=0
file=0
hwm=0
while kill -0 "$pid" 2>/dev/null; do
  if [ -r "/proc/$pid/status" ]; then
    eval "$(awk '/^RssAnon:/ {print "a=" $2} /^RssFile:/ {print "f=" $2} /^VmHWM:/ {print "h=" $2}' \
      "/proc/$pid/status" 2>/dev/null)"
    [ "${a:-0}" -gt "$anon" ] && anon=$a
    [ "${f:-0}" -gt "$file" ] && file=$f
    [ "${h:-0}" -gt "$hwm" ] && hwm=$h
  fi
  sleep 0.01
done
wait "$pid"
status=$?
echo "peak RSS ${hwm} kB; peak anonymous ${anon} kB; peak file-backed ${file} kB (exit ${status})" >&2
exit "$status"
