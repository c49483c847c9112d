-- 5,000,000 float steps through cos and sin.
local cos, sin = math.cos, math.sin
local s = 0.0
local a = 0.0
local i = 0
while i < 5000000 do
    s = s + cos(a) * 0.5 - sin(a) * 0.25
    a = a + 0.0009765625
    i = i + 1
end
result = s
print(result)
