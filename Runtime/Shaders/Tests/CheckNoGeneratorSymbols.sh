#!/bin/sh
# Fails when the library exports a function or variable whose own name starts with "yy" (the
# names flex and bison give without a prefix). Argument types named yy_* do not count.
names=$(nm -DC --defined-only "$1" | cut -d' ' -f3- | sed 's/(.*//' | grep -E '(^|[ :])yy')
if [ -n "$names" ]; then
  echo "exported generator symbols:"; echo "$names"; exit 1
fi
count=$(nm -DC --defined-only "$1" | grep -c 'tintscript_parse')
[ "$count" -ge 1 ] || { echo "the parser entry is missing: wrong library?"; exit 1; }
