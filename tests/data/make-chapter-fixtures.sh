#!/usr/bin/env bash
# Makes the committed MKVs of the chapter-editing tests with mkvmerge, from the
# committed ffmpeg-cues.mkv (two seconds, video keyframes every half second), and
# the chapter files beside them. Run once from this folder; the outputs are
# committed. Chapter UIDs are random, so a new run gives other bytes of the same layout.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

atom() { # start name
  printf '    <ChapterAtom>\n      <ChapterTimeStart>%s</ChapterTimeStart>\n' "$1"
  printf '      <ChapterDisplay><ChapterString>%s</ChapterString><ChapterLanguage>eng</ChapterLanguage></ChapterDisplay>\n' "$2"
  printf '    </ChapterAtom>\n'
}
head='<?xml version="1.0" encoding="UTF-8"?>\n<Chapters>\n'

# Flat: one edition of four chapters, two of them with names that say nothing.
{ printf "$head  <EditionEntry>\n"
  atom 00:00:00.000 "Chapter 01"; atom 00:00:00.500 "Arrival"
  atom 00:00:01.000 "00:00:01.000"; atom 00:00:01.500 "Finale"
  printf '  </EditionEntry>\n</Chapters>\n'; } > "$work/flat.xml"

# Nested: a chapter inside the second chapter.
{ printf "$head  <EditionEntry>\n"
  atom 00:00:00.000 "Opening"
  printf '    <ChapterAtom>\n      <ChapterTimeStart>00:00:01.000</ChapterTimeStart>\n'
  printf '      <ChapterDisplay><ChapterString>Main</ChapterString></ChapterDisplay>\n'
  printf '      <ChapterAtom>\n        <ChapterTimeStart>00:00:01.500</ChapterTimeStart>\n'
  printf '        <ChapterDisplay><ChapterString>Inner</ChapterString></ChapterDisplay>\n      </ChapterAtom>\n'
  printf '    </ChapterAtom>\n  </EditionEntry>\n</Chapters>\n'; } > "$work/nested.xml"

# Two editions of two chapters each.
{ printf "$head  <EditionEntry>\n"
  atom 00:00:00.000 "One"; atom 00:00:01.000 "Two"
  printf '  </EditionEntry>\n  <EditionEntry>\n'
  atom 00:00:00.000 "Uno"; atom 00:00:01.000 "Dos"
  printf '  </EditionEntry>\n</Chapters>\n'; } > "$work/editions.xml"

mkvmerge --quiet -o chapters-flat.mkv --chapters "$work/flat.xml" ffmpeg-cues.mkv
mkvmerge --quiet -o chapters-nested.mkv --chapters "$work/nested.xml" ffmpeg-cues.mkv
mkvmerge --quiet -o chapters-none.mkv ffmpeg-cues.mkv
mkvmerge --quiet -o chapters-two-editions.mkv --chapters "$work/editions.xml" ffmpeg-cues.mkv

# Chapter files that line up with the four chapters of chapters-flat.mkv.
printf 'CHAPTER01=00:00:00.000\nCHAPTER01NAME=Prologue\nCHAPTER02=00:00:00.500\nCHAPTER02NAME=Caf\xc3\xa9\nCHAPTER03=00:00:01.000\nCHAPTER03NAME=Showdown\nCHAPTER04=00:00:01.500\nCHAPTER04NAME=Epilogue\n' \
  > chapters/four-utf8.txt
printf 'CHAPTER01=00:00:00.000\nCHAPTER01NAME=D\xe9but\nCHAPTER02=00:00:00.500\nCHAPTER02NAME=Milieu\nCHAPTER03=00:00:01.000\nCHAPTER03NAME=Apog\xe9e\nCHAPTER04=00:00:01.500\nCHAPTER04NAME=Fin\n' \
  > chapters/four-latin1.txt
{ printf "$head  <EditionEntry>\n"
  atom 00:00:00.000 "Cold Open"; atom 00:00:00.500 "The Plan"
  atom 00:00:01.000 "The Heist"; atom 00:00:01.500 "Getaway"
  printf '  </EditionEntry>\n</Chapters>\n'; } > chapters/four.xml
printf 'Just some notes.\nNo chapter lines here.\n' > chapters/no-chapters.txt

ls -l chapters-*.mkv chapters/four* chapters/no-chapters.txt
