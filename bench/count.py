i = 0
while True:
    i = i + 1
    if not (i < 3000000):
        break
print(i)
