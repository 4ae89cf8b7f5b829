# name                      modules it links
daxel_benchmark(RedactionBenchmark DaxelCore)
