-- count.lua with the counter in a local variable (a register of Lua's machine): printed
-- beside the goal's comparison, for information.
local i = 0
repeat
  i = i + 1
until not (i < 3000000)
print(i)
