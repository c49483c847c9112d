-- 10,000,000 steps of a linear congruential generator.
local x = 1
local i = 0
while i < 10000000 do
    x = (x * 69069 + 12345) & 2147483647
    i = i + 1
end
result = x
print(result)
