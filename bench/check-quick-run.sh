#!/usr/bin/env bash
# Runs one benchmark program quickly (QUILLMERE_BENCH_QUICK=1: small sizes, short
# times) and checks that it runs to its end and prints every figure it names
# ("<program> --figures"): "name: <number> <unit>" on its standard output. An
# optional figure may instead be said to be not measured on its standard error.
# No value is judged.
#
#   check-quick-run.sh <benchmark program> [filter]
set -uo pipefail

program=$1
filter=${2:-}
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$program" --figures $filter > "$work/figures"; then
    echo "$name: --figures failed" >&2
    exit 1
fi
if [ ! -s "$work/figures" ]; then
    echo "$name names no figures" >&2
    exit 1
fi

QUILLMERE_BENCH_QUICK=1 "$program" $filter > "$work/stdout" 2> "$work/stderr"
status=$?
cat "$work/stdout"
cat "$work/stderr" >&2

failures=0
if [ $status -ne 0 ]; then
    echo "FAIL $name ended with status $status" >&2
    failures=1
fi
while read -r figure optional; do
    if grep -Eq "^$figure: -?[0-9]+(\.[0-9]*)?(e[-+]?[0-9]+)?( |$)" "$work/stdout"; then
        continue
    fi
    if [ -n "$optional" ] && grep -q "^$figure: not measured (" "$work/stderr"; then
        continue
    fi
    echo "FAIL $name did not print $figure" >&2
    failures=$((failures + 1))
done < "$work/figures"
if ! grep -q '^cores: ' "$work/stdout"; then
    echo "FAIL $name did not run to its end" >&2
    failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "ok   $name: every figure printed"
exit $((failures > 0))
