-- Recursive fib(32) = 2178309.
local function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
end
result = fib(32)
print(result)
