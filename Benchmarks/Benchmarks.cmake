# name                      modules it links
daxel_benchmark(RedactionBenchmark DaxelCore)
daxel_benchmark(HashingBenchmark DaxelCore)
