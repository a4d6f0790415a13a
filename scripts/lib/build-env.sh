# Sourced by the scripts that build: cmake --build runs as many jobs as the machine has
# processors (the presets name no number), unless the caller's environment says otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
