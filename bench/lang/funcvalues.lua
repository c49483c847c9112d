-- 4,000,000 calls through function values: a function passed as an argument and called
-- by the function that receives it.
local function up(x) return x + 3 end
local function down(x) return x - 2 end
local function apply(f, x) return f(x) end
local f, g = up, down
local acc = 0
for i = 0, 1999999 do
    acc = apply(f, acc)
    acc = apply(g, acc)
end
result = acc
print(result)
