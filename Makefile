# Shortcuts for the scripts; the scripts themselves need nothing but a shell.
.PHONY: run test bench build clean

run:
	./scripts/run.sh

test:
	./scripts/test.sh

bench:
	./scripts/bench.sh

build:
	./scripts/install-deps.sh
	./scripts/build.sh build -DCMAKE_BUILD_TYPE=Release

clean:
	rm -rf build build-test build-asan build-bench
