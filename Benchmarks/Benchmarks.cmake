# name                      modules it links
daxel_benchmark(RedactionBenchmark DaxelCore)
daxel_benchmark(HashingBenchmark DaxelCore)
daxel_benchmark(GroundingBenchmark DaxelCore)
daxel_benchmark(ServerSentEventsBenchmark DaxelAI)
daxel_benchmark(SettingsDocumentBenchmark DaxelStore)
daxel_benchmark(VoiceBenchmark DaxelCore)
daxel_benchmark(GraphSnapshotBenchmark DaxelCore)
daxel_benchmark(StoreBenchmark DaxelStore)
