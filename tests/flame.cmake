emberlyn_add_test(tst_flame SOURCES tst_flame.cpp LIBS flame)

# The same tests against the flame built once more without its AVX2 clones,
# so the code that processors without AVX2 run is checked on this one too.
add_library(flame_baseline STATIC ${PROJECT_SOURCE_DIR}/flame/FlameClasses.cpp)
target_include_directories(flame_baseline PUBLIC ${PROJECT_SOURCE_DIR}/flame)
target_compile_options(flame_baseline PRIVATE -mno-avx -mno-avx2 -include
                       ${CMAKE_CURRENT_SOURCE_DIR}/NoTargetClones.h)
emberlyn_add_test(tst_flame_baseline SOURCES tst_flame.cpp LIBS flame_baseline)
# That build really holds no AVX code, and the default one really has clones.
add_test(NAME tst_flame_baseline_has_no_avx
  COMMAND sh -c "! objdump -d '$<TARGET_FILE:flame_baseline>' | grep -q ymm && \
nm '$<TARGET_FILE:flame>' | grep -q 'RiseRow.*avx2'")
emberlyn_add_test(tst_burndown SOURCES tst_burndown.cpp LIBS flame)
