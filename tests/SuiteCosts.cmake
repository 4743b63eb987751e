# The longest suites and their seconds in CI's sanitizer run (two cores,
# four tests a core, a quiet machine). CTest starts the tests of highest
# cost first; in a fresh build tree it has no times of its own and would
# start them in the order they are registered, which puts the long
# end-to-end suites last, where the run then waits on them alone. Only the
# order depends on these figures: a suite missing here or measured anew
# runs all the same.
set(FOLINAR_SUITE_COSTS
  PageTreeShapesRoad=400
  EmbeddedFilesTest=328
  KilledRunsRoad=160
  ConcurrentRuns=400
  PageRemovalRoad=154
  PageMapTest=110
  DamagedFilesRoad=90
  HostileZipRoad=85
  Outlines/OutlineOperations=143
  ParallelOutputs=121
  CommandModeRoad=113
  ExtractedFileOpsTest=104
  Documents/HostileFiles=91
  OutputPlaces=89
  MergeRoad=77
  ReadingOrder=75
  PortfolioRoad=73
  CommandMode=71
  WatchFolderJobTest=68
  HostProgramTest=67
  WatchFolderRun=66
  PageSearchTest=63
  SplitRoad=62
  PageReferencesTest=59
  SplitInputsTest=54
  BookmarksTest=52
  PageLabelsRoad=49
  StopAndBoundsRoad=150
  SplitDocumentTest=45
  CompoundFilesTest=45
  RenameReviewTest=45
  ExtractionRunTest=45
  DuplicatePagesTest=44
  ProgressOnTerminal=43
  DividePagesRoad=43
  DeletedPagesRoad=41)
