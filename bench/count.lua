-- The counting loop of count.qzl. A qz variable is a global looked up by its name, so the
-- counter here is a global too (count_local.lua keeps it in a register, for comparison).
i = 0
repeat
  i = i + 1
until not (i < 3000000)
print(i)
