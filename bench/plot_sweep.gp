# Plots the box-pile sweep written by solvane-bench (bench-sweep.csv).
# Usage: gnuplot -e "csv='bench-sweep.csv'; out='docs/images/bench-sweep.png'" bench/plot_sweep.gp
set datafile separator ","
set terminal pngcairo size 900,560 noenhanced
set output out
set title "Box pile: time per step against body count (log-log)"
set xlabel "bodies"
set ylabel "ms per step"
set logscale xy
set grid
set key top left
plot csv using ($3):(strcol(1) eq "Solvane" ? $4*1000 : 1/0) with linespoints lw 2 pt 7 title "Solvane", \
     csv using ($3):(strcol(1) eq "Bullet" ? $4*1000 : 1/0) with linespoints lw 2 pt 5 title "Bullet"
