# name                      modules it links
daxel_benchmark(HashingBenchmark DaxelCore)
