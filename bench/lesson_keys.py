#!/usr/bin/env python3
# Writes the key script of bench/lesson.txt to standard output: two answers a round, the
# sum and the capital, with every third sum wrong and the capital's spellings in turn.
import sys

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
capitals = ["Paris", "paris", "Pari", "London"]
out = []
for r in range(1, rounds + 1):
    out.append(str(r + 2 if r % 3 else r + 3))
    out.append(capitals[r % 4])
sys.stdout.write("\n".join(out) + "\n")
