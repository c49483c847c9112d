-- 3,000,000 calls of a three-argument function.
local function add3(a, b, c) return a + b - c end
local acc = 0
local i = 0
while i < 3000000 do
    acc = add3(acc, i, i - 1)
    i = i + 1
end
result = acc
print(result)
