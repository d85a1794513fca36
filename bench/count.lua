local i = 0
repeat
  i = i + 1
until not (i < 3000000)
print(i)
