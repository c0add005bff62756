#!/usr/bin/env bash
# The JapaneseCodePage and WindowsNames cases of the Windows test programs
# under Wine in a Japanese locale (ANSI code page 932), made with localedef
# in the build tree where the system has none. Exit 77 (skipped) where no
# such locale can be had.
# Usage: japanese_code_page.sh WINE LOCALE_DIR TEST_EXE...
set -uo pipefail
wine=$1
# Absolute: Wine's processes run in the test's own directories.
locales=$(realpath -m "$2")
shift 2
locale=ja_JP.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  if [ ! -d "$locales/$locale" ]; then
    mkdir -p "$locales"
    command -v localedef >/dev/null &&
      localedef -i ja_JP -f UTF-8 "$locales/$locale" >/dev/null 2>&1 ||
      { echo "no Japanese locale here (localedef, and its ja_JP source)"; exit 77; }
  fi
  export LOCPATH=$locales
fi
ran=
for tests in "$@"; do
  out=$(LC_ALL=$locale WINEDEBUG=-all "$wine" "$tests" --gtest_filter='JapaneseCodePage.*:WindowsNames.*' 2>&1)
  status=$?
  echo "$out"
  [ $status -eq 0 ] || exit 1
  if grep -q "the ANSI code page is" <<<"$out"; then
    echo "Wine did not take code page 932 from the locale"
    exit 77
  fi
  # The double-byte cases ran, and each of them passed rather than skipped.
  cases=$(sed -n 's/^\[ RUN      \] \(JapaneseCodePage\.[A-Za-z0-9_]*\).*/\1/p' <<<"$out")
  for case in $cases; do
    grep -q "^\[       OK \] $case " <<<"$out" || { echo "$case did not pass"; exit 1; }
  done
  ran="$ran$cases"
done
[ -n "$ran" ] || { echo "no JapaneseCodePage case ran"; exit 1; }
