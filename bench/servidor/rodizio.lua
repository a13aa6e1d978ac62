-- wrk: each request the next target of the file named by ALVOS, one a
-- line; every thread starts at a place of its own. The requests are made
-- once, before the run, so that wrk does the same little work for every
-- server it is pointed at.
local pedidos = {}
local proximo = 1
local threads = 0

function setup(thread)
  threads = threads + 1
  thread:set("inicio", threads)
end

function init(args)
  for alvo in io.lines(os.getenv("ALVOS")) do
    pedidos[#pedidos + 1] = wrk.format("GET", alvo)
  end
  proximo = (inicio * 97) % #pedidos + 1
end

function request()
  local p = pedidos[proximo]
  proximo = proximo % #pedidos + 1
  return p
end
