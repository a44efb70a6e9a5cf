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
set xrange [50:40000]
plot "< grep '^Solvane,' ".csv using 3:($4*1000) with linespoints lw 2 pt 7 title "Solvane", \
     "< grep '^Bullet,' ".csv using 3:($4*1000) with linespoints lw 2 pt 5 title "Bullet"
