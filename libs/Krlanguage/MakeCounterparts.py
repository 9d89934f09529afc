#!/usr/bin/env python3
"""Writes Counterparts.h: for every character that a conversion of this library produces and the
target code page cannot hold, the counterpart it is written as instead, or none.

Run by hand when OpenCC's dictionaries or glibc's code pages change, and review the result:
    python3 libs/Krlanguage/MakeCounterparts.py > libs/Krlanguage/Counterparts.h
It needs the opencc and iconv commands. The characters are found by converting every character of
GB2312 (and of BIG5 for the other direction) and the phrases of OpenCC's dictionaries; each one
gets the first counterpart that the target code page holds, tried in this order:
  1. a symbol of the same meaning or the standard form of a variant, chosen by hand (SYMBOLS);
  2. for BIG5 to GB: the Traditional character it came from (GBK holds it);
     for GB to BIG5: the Traditional forms OpenCC lists for the character itself (a phrase may
     leave a Simplified character as it is), then the other forms it lists for the Simplified
     character it came from;
  3. the same box-drawing line in its light weight;
  4. Unicode's compatibility form (full-width letters, enclosed and parenthesised numbers ...).
What is left has no counterpart and stays the default character "?".
"""
import subprocess
import sys
import unicodedata

# Symbols the other code page writes differently, by meaning, and variant characters whose
# standard form the other code page holds.
SYMBOLS = {
    'big5': {'≤': '≦', '≥': '≧', '≈': '≒', '∽': '∼', '‖': '∥', '∶': '：', '・': '‧', '―': '—',
             '〖': '【', '〗': '】', '∑': 'Σ', '∏': 'Π', '〇': '○', '叄': '參', '礆': '鹼', '壠': '壟',
             '飈': '飆', '滙': '匯', '幷': '并', '刋': '刊', '儁': '俊', '堃': '坤', '琹': '琴', '飮': '飲',
             '鰂': '鯽', '坂': '阪'},
    'gb': {'‧': '·', '╴': '─', '¯': '￣', 'ˍ': '＿', '﹏': '＿'},
}


def run(command, text):
    return subprocess.run(command, input=text.encode('utf-8'), capture_output=True, check=True).stdout.decode('utf-8')


def holds(codepage, text):
    """Whether glibc's code page can write the text."""
    if not text:
        return False
    result = subprocess.run(['iconv', '-f', 'UTF-8', '-t', codepage], input=text.encode('utf-8'), capture_output=True)
    return result.returncode == 0


def holds_each(codepage, chars):
    """The characters of the list that glibc's code page can write, in one call."""
    data = '\n'.join(chars).encode('utf-8')
    out = subprocess.run(['iconv', '-c', '-f', 'UTF-8', '-t', codepage], input=data, capture_output=True).stdout
    lines = subprocess.run(['iconv', '-f', codepage, '-t', 'UTF-8'], input=out, capture_output=True).stdout.decode('utf-8').split('\n')
    return {c for c, line in zip(chars, lines) if line == c}


def characters(codepage, leads, trails):
    data = b''.join(bytes([lead, trail]) + b'\n' for lead in leads for trail in trails)
    out = subprocess.run(['iconv', '-c', '-f', codepage, '-t', 'UTF-8'], input=data, capture_output=True).stdout
    return [c for c in out.decode('utf-8').split('\n') if len(c) == 1]


def dictionary(name):
    dump = subprocess.run(['opencc_dict', '-i', '/usr/share/opencc/%s.ocd2' % name, '-o', '/dev/stdout',
                           '-f', 'ocd2', '-t', 'text'], capture_output=True, check=True).stdout.decode('utf-8')
    entries = {}
    for line in dump.splitlines():
        key, _, values = line.partition('\t')
        entries[key] = values.split(' ')
    return entries


def light_box(c):
    name = unicodedata.name(c, '')
    if not name.startswith('BOX DRAWINGS'):
        return None
    words = set(name.split())
    sides = set()
    for word, adds in (('UP', 'U'), ('DOWN', 'D'), ('LEFT', 'L'), ('RIGHT', 'R'), ('VERTICAL', 'UD'), ('HORIZONTAL', 'LR')):
        if word in words:
            sides |= set(adds)
    names = {'LR': 'HORIZONTAL', 'DU': 'VERTICAL', 'DR': 'DOWN AND RIGHT', 'DL': 'DOWN AND LEFT', 'RU': 'UP AND RIGHT',
             'LU': 'UP AND LEFT', 'DRU': 'VERTICAL AND RIGHT', 'DLU': 'VERTICAL AND LEFT', 'DLR': 'DOWN AND HORIZONTAL',
             'LRU': 'UP AND HORIZONTAL', 'DLRU': 'VERTICAL AND HORIZONTAL'}
    light = names.get(''.join(sorted(sides)))
    return unicodedata.lookup('BOX DRAWINGS LIGHT ' + light) if light else None


def decide(codepage, direction, lacking, sources, alternatives):
    """The counterpart of each lacking character, or '' for none."""
    decided = {}
    for c in sorted(lacking):
        candidates = [SYMBOLS[direction].get(c)]
        candidates += sources.get(c, []) if direction == 'gb' else alternatives.get(c, [])
        candidates += [light_box(c), unicodedata.normalize('NFKC', c)]
        decided[c] = next((x for x in candidates if x and x != c and holds(codepage, x)), '')
    return decided


def lacking_of(codepage, source_chars, converted, phrase_values):
    produced = {}
    for source, result in zip(source_chars, converted):
        for c in result:
            produced.setdefault(c, []).append(source)
    for value in phrase_values:
        for c in value:
            produced.setdefault(c, [])
    held = holds_each(codepage, list(produced))
    return {c: sources for c, sources in produced.items() if c not in held}


def main():
    rows = range(0xA1, 0xFF)
    gb2312 = characters('GB2312', range(0xA1, 0xF8), rows)
    big5 = characters('CP950', range(0x81, 0xFF), list(range(0x40, 0x7F)) + list(rows))
    st = dictionary('STCharacters')
    to_big5 = run(['opencc', '-c', 's2tw'], '\n'.join(gb2312)).split('\n')
    to_gb = run(['opencc', '-c', 'tw2s'], '\n'.join(big5)).split('\n')
    phrases_big5 = run(['opencc', '-c', 's2tw'], '\n'.join(dictionary('STPhrases'))).split('\n')
    phrases_gb = run(['opencc', '-c', 'tw2s'], '\n'.join(dictionary('TSPhrases'))).split('\n')

    lacking_big5 = lacking_of('CP950', gb2312, to_big5, phrases_big5)
    lacking_gb = lacking_of('CP936', big5, to_gb, phrases_gb)
    # Another Traditional form of the Simplified characters a lacking one came from.
    alternatives = {c: st.get(c, []) + [v for s in sources for v in st.get(s, [])] for c, sources in lacking_big5.items()}
    big5_table = decide('CP950', 'big5', lacking_big5, lacking_big5, alternatives)
    gb_table = decide('CP936', 'gb', lacking_gb, lacking_gb, {})

    def rows_of(table, lacking):
        for c, counterpart in table.items():
            sources = ''.join(sorted(set(lacking[c]) - {c}))
            note = ('from ' + sources + ' ' if sources else '') + unicodedata.name(c, 'U+%04X' % ord(c)).lower()
            literal = ''.join('\\U%08X' % ord(x) for x in counterpart)
            yield '    {0x%04X, U"%s"},  // %s -> %s  %s' % (ord(c), literal, c, counterpart or 'none', note)

    out = sys.stdout
    out.write('// Generated by MakeCounterparts.py (see there how each counterpart is chosen); reviewed by hand.\n')
    out.write('// The characters that a conversion produces and the target code page lacks, each with the\n')
    out.write('// text written instead; an empty counterpart means none exists and "?" is written.\n')
    out.write('#pragma once\n\nnamespace krv {\n\nstruct Counterpart {\n    char32_t lacking;\n'
              '    const char32_t* counterpart;\n};\n\n')
    for name, table, lacking in (('Big5', big5_table, lacking_big5), ('Gb', gb_table, lacking_gb)):
        kept = sum(1 for x in table.values() if x)
        out.write('// Written in %s: %d characters lacking, %d with a counterpart, %d without.\n'
                  % ('BIG5' if name == 'Big5' else 'GB', len(table), kept, len(table) - kept))
        out.write('inline constexpr Counterpart k%sCounterparts[] = {\n' % name)
        out.write('\n'.join(rows_of(table, lacking)) + '\n};\n\n')
    out.write('}  // namespace krv\n')


main()
