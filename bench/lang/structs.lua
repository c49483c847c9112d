-- 1,000,000 structures passed to and returned from a function.
local function turn(v, k)
    return {x = v.y + k, y = v.z, z = v.x + k}
end
local v = {x = 1.0, y = 2.0, z = 3.0}
local i = 0
while i < 1000000 do
    v = turn(v, 0.5)
    i = i + 1
end
result = v
print(result.x, result.y, result.z)
