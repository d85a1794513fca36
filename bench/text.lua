-- The text loop of bench/text.qzl: join, upper case, blanks removed, a search, a word.
local t, k, w
for i = 0, 299999 do
  local s = "the quick brown fox " .. i
  t = string.upper(s):gsub(" ", "")
  k = string.find(t, "FOX", 1, true) or 0
  local n = 0
  w = ""
  for word in s:gmatch("%S+") do
    n = n + 1
    if n == 3 then w = word break end
  end
end
print(t, k, w)
