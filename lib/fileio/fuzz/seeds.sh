#!/bin/sh
# Seed journals of the recovery harness: one that finishes the commit of
# c from its temporary file, one whose writer still runs, one cut short.
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
set -e
out=$1/journal_fuzz
mkdir -p "$out"
printf 'fileio commit journal 1\npid 999999999\nfile 5 d5651b1e42abbc80\ntemp .c.tmp-999999999-Ab3dE9\nfinal c\nend\n' > "$out/finish.txt"
printf 'fileio commit journal 1\npid 1\nfile 5 d5651c1e42abbe33\ntemp .b.tmp-1-Ab3dE9\nfinal b\nend\n' > "$out/busy.txt"
printf 'fileio commit journal 1\npid 999999999\nfile 5 d5651b1e42abbc80\ntemp .c.tmp-999999999-Ab3dE9\nfinal a\nfile 5 d56' > "$out/cut.txt"
