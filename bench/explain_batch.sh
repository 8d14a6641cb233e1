#!/usr/bin/env bash
# Times `dlr explain --batch --json` over every chart of 60 day pillars x 12 hour branches x 12
# month generals (8,640 lines); the target is under two seconds of wall time.
# Usage: bench/explain_batch.sh [path/to/dlr]   (default: build/dlr)
exec "$(dirname "$0")/chart_batch.sh" explain 2000 "$@"
