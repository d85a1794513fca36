#!/usr/bin/env python3
"""Compares the options (and qzpack's commands) that the man pages document with those
that --help lists, so that neither can change without the other, and has groff check
the pages for mistakes of markup when it is installed.

    man_pages.py QZ QZPACK MAN-DIR
"""
import os
import re
import shutil
import subprocess
import sys

OPTION = re.compile(r'(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)')


def help_text(program):
    done = subprocess.run([program, '--help'], capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        raise SystemExit('FAIL: %s --help exits with status %d' % (program, done.returncode))
    return done.stdout


def help_options(text):
    """The options of the help text: those that begin a line of the option list (before
    the gap that starts their description), those in brackets on the usage lines, and
    --help, which printed it."""
    options = {'--help'}
    for line in text.splitlines():
        if re.match(r'\s+-', line):
            options |= set(OPTION.findall(re.split(r'\s{2,}', line.strip())[0]))
        elif re.match(r'(usage:)?\s+\w', line) or line.startswith('usage:'):
            for bracket in re.findall(r'\[([^]]*)\]', line):
                options |= set(OPTION.findall(bracket))
    return options


def plain(roff):
    """A line of roff as text: font changes and macro names dropped, \\- as -."""
    text = re.sub(r'\\f[BIRP]', '', roff).replace('\\-', '-').replace('\\e', '\\')
    return re.sub(r'^\.(B|I|BR|RB|IR|RI|BI|IB)\s', '', text).replace('"', '')


def section_tags(page, name):
    """The tag lines (after .TP and .TQ) of the section NAME of a man page, as text."""
    tags, inside, take = [], False, False
    for line in page.splitlines():
        if line.startswith('.SH'):
            inside = line[3:].strip().strip('"') == name
            take = False
        elif inside and line.startswith(('.TP', '.TQ')):
            take = True
        elif inside and take and not line.startswith('.'):
            tags.append(plain(line))
            take = False
        elif inside and take and re.match(r'\.(B|I|BR|RB|IR|RI|BI|IB)\s', line):
            tags.append(plain(line))
            take = False
    return tags


def compare(what, listed, documented, page):
    failures = []
    missing = sorted(listed - documented)
    extra = sorted(documented - listed)
    if missing:
        failures.append('%s lists %s, which %s does not document: whoever adds one to --help '
                        'documents it in %s too' % (what, ', '.join(missing), page, page))
    if extra:
        failures.append('%s documents %s, which %s does not list: remove it from %s, or '
                        'list it in --help' % (page, ', '.join(extra), what, page))
    return failures


def main():
    if len(sys.argv) != 4:
        raise SystemExit('usage: man_pages.py QZ QZPACK MAN-DIR')
    qz, qzpack, man_dir = sys.argv[1:]
    failures = []
    pages = {}
    for name in ('qz', 'qzpack'):
        path = os.path.join(man_dir, name + '.1')
        with open(path, encoding='utf-8') as page:
            pages[name] = page.read()

    qz_help = help_text(qz)
    qz_documented = set()
    for tag in section_tags(pages['qz'], 'OPTIONS'):
        qz_documented |= set(OPTION.findall(tag))
    failures += compare('qz --help', help_options(qz_help), qz_documented, 'docs/man/qz.1')

    qzpack_help = help_text(qzpack)
    qzpack_documented = set()
    for tag in section_tags(pages['qzpack'], 'OPTIONS'):
        qzpack_documented |= set(OPTION.findall(tag))
    failures += compare('qzpack --help', help_options(qzpack_help), qzpack_documented,
                        'docs/man/qzpack.1')
    listed_commands = set(re.findall(r'qzpack (\w+) SRC', qzpack_help))
    documented_commands = {tag.split()[0] for tag in section_tags(pages['qzpack'], 'COMMANDS')}
    if not listed_commands:
        failures.append('qzpack --help names no command (usage: qzpack COMMAND SRC)')
    failures += compare('qzpack --help (commands)', listed_commands, documented_commands,
                        'docs/man/qzpack.1')

    if shutil.which('groff'):
        for name in pages:
            done = subprocess.run(['groff', '-man', '-Tutf8', '-ww', '-z',
                                   os.path.join(man_dir, name + '.1')],
                                  capture_output=True, text=True, timeout=30)
            if done.returncode != 0 or done.stderr:
                failures.append('groff finds faults in docs/man/%s.1:\n%s' %
                                (name, done.stderr))
    else:
        print('note: groff is not installed; the markup of the man pages is not checked')

    for failure in failures:
        print('FAIL: ' + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
