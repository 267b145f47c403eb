emberlyn_add_test(tst_flame SOURCES tst_flame.cpp LIBS flame)
