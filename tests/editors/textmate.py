"""A small interpreter of TextMate grammars, enough to test editors/qz.tmLanguage.json
without an editor: match and begin/end rules, captures (with patterns of their own),
name and contentName, patterns and include of #repository entries and $self.

It follows the rules editors apply: at each position every rule of the current context
is searched from there, the match that starts first wins, the end pattern of the context
wins a tie, and then the rule listed first. A line is searched with its line end, as
editors do, so $ matches before it. Grammar regexes are Oniguruma's; this interpreter
takes those that mean the same to Python's re and refuses the rest (\\G, atomic groups,
possessive quantifiers, \\p{...}, named groups in Oniguruma's spelling), so the grammar
stays within what both read alike. A rule that matches without advancing, or a begin
rule whose end matches where it began, is an endless loop in an editor: here it is an
error.
"""
import re

_UNSUPPORTED = [
    (re.compile(r'\\[GAzKhHpP]'), 'an anchor or class only Oniguruma knows'),
    (re.compile(r'\(\?>'), 'an atomic group'),
    (re.compile(r'(?<!\\)[*+?}]\+'), 'a possessive quantifier'),
    (re.compile(r'\(\?<[A-Za-z]'), 'a named group'),
    (re.compile(r'\\[0-9]'), 'a back reference'),
]


class GrammarError(Exception):
    pass


def compile_regex(source):
    """Python's compiled form of a grammar regex that both engines read alike."""
    for pattern, what in _UNSUPPORTED:
        if pattern.search(source):
            raise GrammarError('regex %r uses %s' % (source, what))
    try:
        return re.compile(source)
    except re.error as error:
        raise GrammarError('regex %r: %s' % (source, error))


class _Rule:
    def __init__(self, grammar, data):
        self.data = data
        self.name = data.get('name')
        self.content_name = data.get('contentName')
        self.match = compile_regex(data['match']) if 'match' in data else None
        self.begin = compile_regex(data['begin']) if 'begin' in data else None
        self.end = compile_regex(data['end']) if 'end' in data else None
        if self.begin is not None and self.end is None:
            raise GrammarError('begin without end: %r' % data['begin'])
        self.captures = data.get('captures', {})
        self.begin_captures = data.get('beginCaptures', self.captures)
        self.end_captures = data.get('endCaptures', self.captures)
        self.patterns = data.get('patterns', [])
        self._grammar = grammar
        self._flat = None

    def rules(self):
        """The match and begin rules of this rule's patterns, includes resolved in order."""
        if self._flat is None:
            self._flat = self._grammar.flatten(self.patterns)
        return self._flat


class Grammar:
    def __init__(self, data):
        self.data = data
        self.scope = data['scopeName']
        self._rules = {}
        self.root = self.rule(data)
        # Compile every rule now, so that a bad regex anywhere fails at once.
        for entry in data.get('repository', {}).values():
            self._compile_all(entry)

    def _compile_all(self, data):
        self.rule(data)
        for pattern in data.get('patterns', []):
            self._compile_all(pattern)
        for key in ('captures', 'beginCaptures', 'endCaptures'):
            for capture in data.get(key, {}).values():
                for pattern in capture.get('patterns', []):
                    self._compile_all(pattern)

    def rule(self, data):
        key = id(data)
        if key not in self._rules:
            self._rules[key] = _Rule(self, data)
        return self._rules[key]

    def flatten(self, patterns, seen=None):
        seen = set() if seen is None else seen
        flat = []
        for pattern in patterns:
            if 'include' in pattern:
                target = pattern['include']
                if target in ('$self', '$base'):
                    data = self.data
                elif target.startswith('#'):
                    try:
                        data = self.data['repository'][target[1:]]
                    except KeyError:
                        raise GrammarError('include of a missing entry: ' + target)
                else:
                    raise GrammarError('include of another grammar: ' + target)
                if id(data) in seen:
                    continue
                if 'match' in data or 'begin' in data:
                    flat.append(self.rule(data))
                else:
                    flat.extend(self.flatten(data.get('patterns', []), seen | {id(data)}))
            elif 'match' in pattern or 'begin' in pattern:
                flat.append(self.rule(pattern))
            else:
                flat.extend(self.flatten(pattern.get('patterns', []), seen))
        return flat


class _Frame:
    def __init__(self, rule, name_scopes, content_scopes, enter_pos):
        self.rule = rule
        self.name_scopes = name_scopes
        self.content_scopes = content_scopes
        self.enter_pos = enter_pos


def _with(scopes, name):
    return scopes + (tuple(name.split()) if name else ())


class Tokenizer:
    """Tokenises lines one after another, carrying begin/end rules across lines."""

    def __init__(self, grammar):
        self.grammar = grammar
        root = (grammar.scope,)
        self.stack = [_Frame(grammar.root, root, root, 0)]

    def at_root(self):
        return len(self.stack) == 1

    def tokenize(self, line):
        """[(text, scopes)] of one line (without its line end); scopes is a tuple, outermost
        first. Runs of characters with the same scopes make one token."""
        text = line + '\n'
        scopes = [None] * len(text)
        self._scan(text, 0, len(text), self.stack, scopes)
        tokens = []
        start = 0
        for i in range(1, len(line) + 1):
            if i == len(line) or scopes[i] != scopes[start]:
                tokens.append((line[start:i], scopes[start]))
                start = i
        return tokens

    def _scan(self, text, pos, end, stack, out):
        while True:
            frame = stack[-1]
            best_rule, best = None, None
            if len(stack) > 1 and frame.rule.end is not None:
                best = frame.rule.end.search(text, pos, end)
                best_rule = 'end' if best else None
            for rule in frame.rule.rules():
                regex = rule.match or rule.begin
                found = regex.search(text, pos, end)
                if found and (best is None or found.start() < best.start()):
                    best_rule, best = rule, found
            if best is None:
                self._fill(out, pos, end, frame.content_scopes)
                return
            self._fill(out, pos, best.start(), frame.content_scopes)
            if best_rule == 'end':
                if best.end() == pos and frame.enter_pos == pos:
                    raise GrammarError('endless loop: a rule began and ended at %d in %r' %
                                       (pos, text))
                self._fill(out, best.start(), best.end(), frame.name_scopes)
                self._captures(text, best, frame.rule.end_captures, frame.name_scopes, out)
                stack.pop()
            elif best_rule.match is not None:
                if best.end() == best.start():
                    raise GrammarError('endless loop: %r matched nothing at %d in %r' %
                                       (best_rule.data['match'], pos, text))
                name_scopes = _with(frame.content_scopes, best_rule.name)
                self._fill(out, best.start(), best.end(), name_scopes)
                self._captures(text, best, best_rule.captures, name_scopes, out)
            else:
                name_scopes = _with(frame.content_scopes, best_rule.name)
                self._fill(out, best.start(), best.end(), name_scopes)
                self._captures(text, best, best_rule.begin_captures, name_scopes, out)
                content_scopes = _with(name_scopes, best_rule.content_name)
                stack.append(_Frame(best_rule, name_scopes, content_scopes, pos))
            pos = best.end()

    @staticmethod
    def _fill(out, start, end, scopes):
        for i in range(start, end):
            out[i] = scopes

    def _captures(self, text, found, captures, base, out):
        """Gives each capture its name, nested inside the captures that enclose it, and
        tokenises a capture that has patterns of its own within its span."""
        spans = []
        for index in sorted(captures, key=int):
            group = int(index)
            if group > (found.re.groups or 0):
                raise GrammarError('capture %d of %r does not exist' % (group, found.re.pattern))
            start, end = found.span(group)
            if start < 0 or start == end:
                continue
            outer = base
            for span_start, span_end, scopes in spans:
                if span_start <= start and end <= span_end:
                    outer = scopes
            capture = captures[index]
            scopes = _with(outer, capture.get('name'))
            self._fill(out, start, end, scopes)
            if capture.get('patterns'):
                container = self.grammar.rule(capture)
                self._scan(text, start, end, [_Frame(container, scopes, scopes, start)], out)
            spans.append((start, end, scopes))
