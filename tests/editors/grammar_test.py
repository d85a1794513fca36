#!/usr/bin/env python3
"""Tests the TextMate grammar of editors/: how it tokenises a table of lines, that every
line of the example lessons and of the guide's lessons tokenises without an invalid
scope, that lines qz would refuse are marked invalid, and that the editors' copies of
the grammar (the TextMate bundle, the VS Code extension) agree with it.

    grammar_test.py [SOURCE-DIR]      (default: the checkout this file lies in)
"""
import glob
import importlib.machinery
import importlib.util
import json
import os
import re
import sys
import unittest

# The source tree stays clean: no __pycache__ beside the interpreter.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import textmate  # noqa: E402

SOURCE_DIR = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), '..', '..'))
EDITORS = os.path.join(SOURCE_DIR, 'editors')
GRAMMAR_PATH = os.path.join(EDITORS, 'qz.tmLanguage.json')

LABEL = 'entity.name.label.qz'
LABEL_REF = 'entity.name.label.reference.qz'
MOD = 'storage.modifier.qz'
VAR = 'variable.other.qz'
RESERVED = 'variable.language.reserved.qz'
SYSTEM = 'variable.language.system.qz'
FUNC = 'support.function.builtin.qz'
NUM = 'constant.numeric.qz'
STR = 'string.quoted.double.qz'
TEXT = 'string.unquoted.text.qz'
FILE = 'string.unquoted.filename.qz'
CMD = 'keyword.other.command.qz'
COND = 'meta.condition.qz'
ASSIGN = 'keyword.operator.assignment.qz'
COMMENT = 'comment.line.remark.qz'


def stmt(name):
    return 'keyword.control.statement.%s.qz' % name


# (line, [(token text, a scope it must carry)]): the listed tokens must appear in this
# order; tokens not listed may lie between them.
CASES = [
    # The shape of a line: label, letter, modifiers, condition, colon, text.
    ('*q1 T:What is 7 times 6?', [('*', 'punctuation.definition.label.qz'), ('q1', LABEL),
                                  ('T', stmt('type')), (':', 'punctuation.separator.colon.qz'),
                                  ('What is 7 times 6?', TEXT)]),
    ('TN3:#12The answer is 42.#7', [('T', stmt('type')), ('N3', MOD),
                                    ('#12', 'constant.other.colour.foreground.qz'),
                                    ('The answer is 42.', TEXT)]),
    ('ty(x>1): hello', [('t', stmt('type')), ('y', MOD), ('(', COND), ('x', VAR), ('>', COND),
                        ('1', NUM), (')', COND), (' hello', TEXT)]),
    ('E(asc(%b)=64!asc(%b)=27):', [('E', stmt('end')), ('asc', FUNC), ('%b', RESERVED),
                                   ('=', 'keyword.operator.comparison.qz'), ('64', NUM),
                                   ('!', 'keyword.operator.logical.qz'), ('asc', FUNC)]),
    ('J(%a<3):@a', [('J', stmt('jump')), ('%a', RESERVED), ('@', 'punctuation.definition.jump.qz'),
                    ('a', 'constant.language.jump-target.qz')]),
    ('  *next C:q=q+1; %a=0', [('next', LABEL), ('C', stmt('compute')), ('q', VAR), ('=', ASSIGN),
                               ('q', VAR), ('+', 'keyword.operator.arithmetic.qz'), ('1', NUM),
                               (';', 'punctuation.separator.semicolon.qz'), ('%a', RESERVED),
                               ('=', ASSIGN), ('0', NUM)]),
    ('*', [('*', 'punctuation.definition.label.qz')]),
    ('*finish', [('finish', LABEL)]),
    ('* C:m=m+1', [('*', 'punctuation.definition.label.qz'), ('C', stmt('compute'))]),
    (':on the next line', [(':', 'keyword.control.statement.continuation.qz'),
                           ('on the next line', TEXT)]),
    ('R: A remark, with "quotes" and T: inside', [('R', 'punctuation.definition.comment.qz'),
                                                   (': A remark, with "quotes" and T: inside',
                                                    COMMENT)]),
    # Texts: variables, expressions, colours and the escapes.
    ('T:Well done, #name$! You scored #n  points.', [('#', 'punctuation.definition.variable.qz'),
                                                     ('name$', VAR), ('! You scored ', TEXT),
                                                     ('n', VAR), ('  points.', TEXT)]),
    ('T:#(len(w$))  #w$(1,3) #%b', [('#', 'punctuation.definition.interpolation.qz'),
                                    ('len', FUNC), ('w$', VAR), ('w$', VAR), ('1', NUM),
                                    ('3', NUM), ('%b', RESERVED)]),
    ('T:##, $$5 #\\x $1on blue$0', [('##', 'constant.character.escape.qz'),
                                    ('$$', 'constant.character.escape.qz'), ('5 ', TEXT),
                                    ('#\\', 'constant.character.escape.separator.qz'),
                                    ('$1', 'constant.other.colour.background.qz'),
                                    ('on blue', TEXT)]),
    # A system value is not a variable in a text; a name is at most six characters.
    ('T:#%m and #abcdefgh', [('#%m and ', TEXT), ('abcdef', VAR), ('gh', TEXT)]),
    # Built-in functions: three letters followed by a blank or (, in either case.
    ('C:x=ABS(-3)+abs (y)+len+1', [('ABS', FUNC), ('abs', FUNC), ('len', VAR)]),
    ('C:k=ins(".xyo",pic$(i+1),1)', [('k', VAR), ('ins', FUNC), ('.xyo', STR),
                                     ('pic$', VAR), ('i', VAR)]),
    # % after an operand is the remainder; elsewhere %n is a system value.
    ('C:r=7 %n; s=7 % %n; t=%len', [('%', 'keyword.operator.arithmetic.qz'), ('n', VAR),
                                    ('%n', SYSTEM), ('%len', SYSTEM)]),
    ('C:w$(1,1)=cap(w$(1,1))', [('w$', VAR), ('1', NUM), ('=', ASSIGN), ('cap', FUNC)]),
    ('C:a$="x"!!b$', [('x', STR), ('!!', 'keyword.operator.concatenation.qz'), ('b$', VAR)]),
    ('D:sum$(20),hint$(40)', [('D', stmt('dimension')), ('sum$', VAR), ('20', NUM),
                              ('hint$', VAR)]),
    ('A:name$', [('A', stmt('accept')), ('name$', VAR)]),
    ('Ah:#x $y$', [('h', MOD), ('#', 'punctuation.definition.variable.qz'), ('x', VAR),
                   ('y$', VAR)]),
    # Labels as targets.
    ('JN:q1', [('J', stmt('jump')), ('N', MOD), ('q1', LABEL_REF)]),
    ('U:title', [('U', stmt('use')), ('title', LABEL_REF)]),
    ('U:name, part', [('name', LABEL_REF), (',', 'punctuation.separator.comma.qz'),
                      ('part', LABEL_REF)]),
    ('J:*', [('*', 'entity.name.label.reference.anonymous.qz')]),
    ('J:#(200+x)', [('#', 'punctuation.definition.offset.qz'), ('200', NUM), ('x', VAR)]),
    ('L:course,menu', [('L', stmt('link')), ('course', FILE), ('menu', LABEL_REF)]),
    ('Ljh:part2', [('jh', MOD), ('part2', FILE)]),
    # Matching.
    ('M:^yes!%no%&c*t@x', [('M', stmt('match')), ('^', 'keyword.operator.negation.qz'),
                           ('yes', 'string.unquoted.pattern.qz'),
                           ('!', 'keyword.operator.alternative.qz'),
                           ('%', 'constant.character.word-boundary.qz'),
                           ('&', 'keyword.operator.sequence.qz'),
                           ('*', 'constant.character.wildcard.qz'),
                           ('@', 'keyword.operator.sequence.qz')]),
    ('Mx:flo(%b)=right', [('x', MOD), ('flo', FUNC), ('%b', RESERVED), ('right', VAR)]),
    # Screen commands, graphics and sound.
    ('Ts:g0,0;r2,40,3;g2,1', [('s', MOD), ('g', CMD), ('0', NUM), ('r', CMD), ('40', NUM),
                              ('g', CMD)]),
    ('Ts:v;g2,5;aLook:;a$w$;w r r;m19c', [('v', CMD), ('a', CMD), ('Look:', TEXT), ('a', CMD),
                                          ('$', 'punctuation.definition.variable.qz'),
                                          ('w$', VAR), ('w', CMD),
                                          (' r r', 'constant.other.walk.qz'), ('m', CMD),
                                          ('19', NUM), ('c', 'keyword.other.option.qz')]),
    ('Ts:*3(aX/Y;w r)', [('*', 'keyword.control.repeat.qz'), ('3', NUM),
                         ('(', 'punctuation.section.group.begin.qz'), ('X', TEXT),
                         ('/', 'constant.character.escape.newline.qz'),
                         (')', 'punctuation.section.group.end.qz')]),
    ('G: s pen$ x 4 y 4', [('G', stmt('graphics')), ('s', CMD), ('pen$', VAR), ('x', CMD),
                           ('4', NUM), ('y', CMD)]),
    ('*side G: *st(o 0 f n) l (a)', [('side', LABEL), ('*', 'keyword.control.repeat.qz'),
                                     ('st', VAR), ('o', CMD), ('f', CMD), ('n', VAR),
                                     (')', 'punctuation.section.group.end.qz'), ('l', CMD),
                                     ('a', VAR)]),
    ('G: g (160-side/2),(y0) h 90 c (col)', [('g', CMD), ('160', NUM), ('side', VAR),
                                             ('y0', VAR), ('h', CMD), ('c', CMD), ('col', VAR)]),
    ('Gxs:picture.scr', [('xs', MOD), ('picture.scr', FILE)]),
    ('S:*2(228,2;0,1);152,8', [('S', stmt('sound')), ('*', 'keyword.control.repeat.qz'),
                               ('228', NUM), (';', 'punctuation.separator.semicolon.qz'),
                               ('152', NUM)]),
    ('W:600', [('W', stmt('wait')), ('600', NUM)]),
    # Options, records, files, characters, commands.
    ('P:lskcapitals.rec t5', [('P', stmt('options')), ('lsk', 'keyword.other.option.qz'),
                              ('capitals.rec', FILE), ('t', 'keyword.other.option.qz'),
                              ('5', NUM)]),
    ('Px:off(pen$)+i,14', [('x', MOD), ('off', FUNC), ('pen$', VAR), ('14', NUM)]),
    ('K:"planet: "!!%b', [('K', stmt('record')), ('planet: ', STR), ('%b', RESERVED)]),
    ('Fx:examples/capitals.dat', [('F', stmt('file')), ('examples/capitals.dat', FILE)]),
    ('Fi:(n-1)*25,r$', [('i', MOD), ('n', VAR), ('25', NUM), ('r$', VAR)]),
    ('Fjx:font,"PROP13.QZF"', [('jx', MOD), ('font', VAR), ('PROP13.QZF', STR)]),
    ('N:\u255a', [('N', stmt('charset')), ('\u255a', 'constant.character.glyph.qz')]),
    ('  . . / / / / . .', [('  . . / / / / . .', 'constant.other.glyph.qz')]),
    ('Ns:font,8,7,15', [('s', MOD), ('font', VAR), ('8', NUM)]),
    ('Vx:"type k.rec"', [('V', stmt('system')), ('type k.rec', STR)]),
    ('X:"M:%"!!w$!!"%"', [('X', stmt('execute')), ('M:%', STR), ('w$', VAR)]),
]

# Lines qz refuses, with the text that must be marked invalid.
INVALID = [
    ('T :Hello', 'T :Hello'),                    # a blank before the colon
    ('T(x) :hello', ' '),
    ('Q: x', 'Q: x'),                            # no such statement
    ('9: x', '9: x'),
    ('Tab:c', 'Tab:c'),                          # a is no modifier
    ('T hello', 'T hello'),                      # no colon
    ('C(x>1) y=2', '(x>1) y=2'),
    ('C:a$="abc', '"abc'),                       # a quote not closed
    ('T(a$="x):y', '(a$="x):y'),
    ('*abcdefghi', '*abcdefghi'),                # a label of more than 8 characters
    ('Ts:q1', 'q'),                              # no such screen command
    ('Ts:w r x', 'x'),
    ('G: g 0,0 q 5', 'q'),
    ('N:a', 'a'),                                # a glyph needs a character from 128 on
    ('N:\u255a . / x', 'x'),
]


def load_grammar():
    with open(GRAMMAR_PATH, encoding='utf-8') as source:
        return textmate.Grammar(json.load(source))


def tokenise(grammar, lines):
    tokenizer = textmate.Tokenizer(grammar)
    result = []
    for line in lines:
        result.append(tokenizer.tokenize(line))
        if not tokenizer.at_root():
            raise AssertionError('the grammar carries a rule past the end of %r' % line)
    return result


def describe(tokens):
    return '\n'.join('    %-24r %s' % (text, ' '.join(scopes[1:])) for text, scopes in tokens)


def lesson_files():
    """(name, lines) of every example lesson and every lesson block of the guide."""
    files = []
    for path in sorted(glob.glob(os.path.join(SOURCE_DIR, 'examples', '**', '*.txt'),
                                 recursive=True)):
        with open(path, encoding='cp437') as lesson:
            files.append((os.path.relpath(path, SOURCE_DIR), lesson.read().splitlines()))
    for path in sorted(glob.glob(os.path.join(SOURCE_DIR, 'docs', 'guide', '*.md'))):
        with open(path, encoding='utf-8') as chapter:
            text = chapter.read()
        for block in re.finditer(r'^```qz ([^\n]*)\n(.*?)^```', text, re.M | re.S):
            name = '%s (%s)' % (os.path.relpath(path, SOURCE_DIR), block.group(1))
            files.append((name, block.group(2).splitlines()))
    return files


class GrammarTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.grammar = load_grammar()

    def test_table_of_lines(self):
        for line, expected in CASES:
            with self.subTest(line=line):
                tokens = tokenise(self.grammar, [line])[0]
                at = 0
                for text, scope in expected:
                    while at < len(tokens) and not (tokens[at][0] == text and
                                                    scope in tokens[at][1]):
                        at += 1
                    if at == len(tokens):
                        self.fail('no token %r with %s (in order) in %r:\n%s' %
                                  (text, scope, line, describe(tokens)))
                    at += 1

    def test_lines_qz_refuses_are_invalid(self):
        for line, invalid_text in INVALID:
            with self.subTest(line=line):
                tokens = tokenise(self.grammar, [line])[0]
                invalid = [text for text, scopes in tokens
                           if any(s.startswith('invalid.') for s in scopes)]
                self.assertEqual(invalid, [invalid_text],
                                 'invalid parts of %r:\n%s' % (line, describe(tokens)))

    def test_every_example_line_is_valid(self):
        files = lesson_files()
        self.assertGreater(len(files), 20)
        for name, lines in files:
            for number, tokens in enumerate(tokenise(self.grammar, lines), 1):
                invalid = [text for text, scopes in tokens
                           if any(s.startswith('invalid.') for s in scopes)]
                self.assertFalse(invalid, '%s:%d: %r marked invalid:\n%s' %
                                 (name, number, lines[number - 1], describe(tokens)))

    def test_every_statement_letter_has_its_scope(self):
        letters = {'A': 'accept', 'C': 'compute', 'D': 'dimension', 'E': 'end', 'F': 'file',
                   'G': 'graphics', 'J': 'jump', 'K': 'record', 'L': 'link', 'M': 'match',
                   'N': 'charset', 'P': 'options', 'S': 'sound', 'T': 'type', 'U': 'use',
                   'V': 'system', 'W': 'wait', 'X': 'execute'}
        for letter, name in letters.items():
            for written in (letter, letter.lower()):
                tokens = tokenise(self.grammar, [written + ':'])[0]
                self.assertIn(stmt(name), tokens[0][1], written)
        for letter in 'BHIOQYZ':
            tokens = tokenise(self.grammar, [letter + ':'])[0]
            self.assertIn('invalid.illegal.statement.qz', tokens[0][1], letter)

    def test_the_built_in_functions(self):
        names = ('abs key rnd chr asc len str flo int fix cap rsp mem sin pek aux cos atn log '
                 'lne exp sqr sgn inp tim clk xcr ycr xpx ypx mod spc sfl vfn vst seg off fiz '
                 'tsp pnt lwr dec wrd bwa swp ins').split()
        for name in names:
            tokens = tokenise(self.grammar, ['C:v=%s(1)+%s (2)+%s' % (name, name.upper(),
                                                                     name)])[0]
            functions = [text for text, scopes in tokens if FUNC in scopes]
            self.assertEqual(functions, [name, name.upper()], describe(tokens))

    def test_editor_copies_agree(self):
        loader = importlib.machinery.SourceFileLoader('make_plist',
                                                      os.path.join(EDITORS, 'make-plist'))
        make_plist = importlib.util.module_from_spec(
            importlib.util.spec_from_loader('make_plist', loader))
        loader.exec_module(make_plist)
        with open(make_plist.TARGET, 'rb') as bundled:
            self.assertEqual(bundled.read(), make_plist.plist_bytes(),
                             'editors/qz.tmbundle is out of date: run editors/make-plist')
        with open(os.path.join(EDITORS, 'package.json'), encoding='utf-8') as package:
            extension = json.load(package)
        grammar = extension['contributes']['grammars'][0]
        self.assertEqual(grammar['scopeName'], self.grammar.scope)
        self.assertTrue(os.path.samefile(os.path.join(EDITORS, grammar['path']), GRAMMAR_PATH))
        with open(os.path.join(SOURCE_DIR, 'CMakeLists.txt'), encoding='utf-8') as cmake:
            version = re.search(r'project\(qz VERSION ([0-9.]+)', cmake.read()).group(1)
        self.assertEqual(extension['version'], version,
                         'editors/package.json should carry the version of qz')


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=1)
