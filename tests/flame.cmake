emberlyn_add_test(tst_flame SOURCES tst_flame.cpp LIBS flame)
emberlyn_add_test(tst_burndown SOURCES tst_burndown.cpp LIBS flame)
