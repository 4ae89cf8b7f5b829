# name                      modules it links
daxel_benchmark(VoiceBenchmark DaxelCore)
