-- The loop benchmark for LuaJIT, which has no & operator: bit.band does the masking.
local band = bit.band
local x = 1
local i = 0
while i < 10000000 do
    x = band(x * 69069 + 12345, 2147483647)
    i = i + 1
end
result = x
print(result)
