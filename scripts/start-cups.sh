#!/usr/bin/env bash
# Starts a CUPS daemon with a PDF printer queue for the report's print test
# (as root). Installs cups and cups-pdf when missing. Every job printed on the
# queue lands as a PDF file in the output folder, where the test reads it.
#
#   R20_CUPS_QUEUE    queue name            (default R20_PDF)
#   R20_CUPS_PDF_DIR  folder of the output  (default /var/spool/cups-pdf/r20)
set -euo pipefail
. "$(dirname "$0")/lib/install.sh"

queue=${R20_CUPS_QUEUE:-R20_PDF}
out=${R20_CUPS_PDF_DIR:-/var/spool/cups-pdf/r20}

need_packages cups printer-driver-cups-pdf

# Every job, whoever sends it, goes to one known folder.
mkdir -p "$out"
chmod 0777 "$out"
conf=/etc/cups/cups-pdf.conf
for key in Out AnonDirName; do
  if grep -qE "^#?${key}[[:space:]]" "$conf"; then
    sed -i -E "s|^#?${key}[[:space:]].*|${key} ${out}|" "$conf"
  else
    echo "${key} ${out}" >> "$conf"
  fi
done

if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  /usr/sbin/cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.2
  done
fi
lpstat -r | grep -q 'is running' || { echo "start-cups: cupsd did not start" >&2; exit 1; }

ppd=$(find /usr/share/ppd -iname 'CUPS-PDF_opt.ppd*' 2>/dev/null | head -n 1)
if [ -n "$ppd" ]; then
  lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd"
else
  lpadmin -p "$queue" -E -v cups-pdf:/ -m raw
fi
cupsenable "$queue"
cupsaccept "$queue"
echo "start-cups: queue $queue prints to $out"
