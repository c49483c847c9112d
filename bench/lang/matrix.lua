-- 4x4 matrices passed and returned by value: 200,000 products of 64 multiplications
-- each, of a matrix with a small rotation about z. A matrix is a table of 16 numbers,
-- column by column; each product makes a new one.
local function mul(a, b)
    return {
        a[1] * b[1] + a[5] * b[2] + a[9] * b[3] + a[13] * b[4],
        a[2] * b[1] + a[6] * b[2] + a[10] * b[3] + a[14] * b[4],
        a[3] * b[1] + a[7] * b[2] + a[11] * b[3] + a[15] * b[4],
        a[4] * b[1] + a[8] * b[2] + a[12] * b[3] + a[16] * b[4],
        a[1] * b[5] + a[5] * b[6] + a[9] * b[7] + a[13] * b[8],
        a[2] * b[5] + a[6] * b[6] + a[10] * b[7] + a[14] * b[8],
        a[3] * b[5] + a[7] * b[6] + a[11] * b[7] + a[15] * b[8],
        a[4] * b[5] + a[8] * b[6] + a[12] * b[7] + a[16] * b[8],
        a[1] * b[9] + a[5] * b[10] + a[9] * b[11] + a[13] * b[12],
        a[2] * b[9] + a[6] * b[10] + a[10] * b[11] + a[14] * b[12],
        a[3] * b[9] + a[7] * b[10] + a[11] * b[11] + a[15] * b[12],
        a[4] * b[9] + a[8] * b[10] + a[12] * b[11] + a[16] * b[12],
        a[1] * b[13] + a[5] * b[14] + a[9] * b[15] + a[13] * b[16],
        a[2] * b[13] + a[6] * b[14] + a[10] * b[15] + a[14] * b[16],
        a[3] * b[13] + a[7] * b[14] + a[11] * b[15] + a[15] * b[16],
        a[4] * b[13] + a[8] * b[14] + a[12] * b[15] + a[16] * b[16],
    }
end

local function rotation(c, s)
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
end

local m = rotation(1.0, 0.0)
local r = rotation(0.99995, 0.0099998)
for i = 1, 200000 do
    m = mul(m, r)
end
result = m[1]
print(result)
