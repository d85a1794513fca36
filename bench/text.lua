-- The text work of text.qzl: join, upper case, a word, blanks removed, a search.
local n = 0
for i = 1, 200000 do
  local s = "item " .. i .. " of the list"
  local t = string.upper(s)
  local w = t:match("^%s*%S+%s+%S+%s+(%S+)") or ""
  t = t:gsub(" ", "")
  n = n + (t:find("OF", 1, true) or 0) + #w
end
print(n)
