# The longest suites and their seconds in CI's sanitizer run (two cores,
# four tests a core). CTest starts the tests of highest cost first; in a
# fresh build tree it has no times of its own and would start them in the
# order they are registered, which puts the long end-to-end suites last,
# where the run then waits on them alone. Only the order depends on these
# figures: a suite missing here or measured anew runs all the same.
set(FOLINAR_SUITE_COSTS
  EmbeddedFilesTest=520
  CommandModeRoad=230
  PageRemovalRoad=200
  Documents/HostileFiles=180
  PageSearchTest=180
  ExtractedFileOpsTest=170
  Outlines/OutlineOperations=160
  CommandMode=160
  SplitInputsTest=140
  PageReferencesTest=130
  OutputPlaces=130
  ReadingOrder=130
  HostProgramTest=120
  MergeRoad=110
  ExtractionRunTest=100
  PortfolioRoad=100
  DividePagesRoad=100
  CompoundFilesTest=100
  RenameReviewTest=100
  SplitDocumentTest=90
  DeletedPagesRoad=90
  DuplicatePagesTest=90
  DuplicatePagesRoad=90
  FrameCommandsTest=90
  BookmarksTest=90
  WatchFolderJobTest=90
  BlankPagesRoad=80
  WatchFolderRun=80
  SplitRoad=80
  PageLabelsRoad=70)
