#!/usr/bin/env bash
# Builds the demo tables in this folder with orvanedbf-cli itself: one table per flavour, with
# memo fields and text in the table's own code page (Cyrillic in 866 and 1251, German in 1252).
#   samples/make_samples.sh [path/to/orvanedbf-cli]
set -euo pipefail
cd "$(dirname "$0")"
cli=${1:-../build/release/src/cli/orvanedbf-cli}

"$cli" create customers.dbf --type dbase3 --codepage 437 --overwrite \
  --field 'NAME;C;30' --field 'CITY;C;20' --field 'SINCE;D' --field 'ACTIVE;L' \
  --field 'BALANCE;N;10;2' --field 'NOTES;M'
"$cli" append customers.dbf NAME='Smith & Sons' CITY=Springfield SINCE=1987-03-14 ACTIVE=T \
  BALANCE=1250.75 NOTES='Pays on time. Prefers invoices by mail.' >/dev/null
"$cli" append customers.dbf NAME='Jones Hardware' CITY=Shelbyville SINCE=1992-11-02 ACTIVE=T \
  BALANCE=-80.10 NOTES='Asked for a new catalogue.' >/dev/null
"$cli" append customers.dbf NAME='Miller, Anne' CITY=Capital\ City SINCE=2001-06-30 ACTIVE=F \
  BALANCE=0 >/dev/null

"$cli" create kontakte.dbf --type dbase4 --codepage 1252 --overwrite \
  --field 'NAME;C;25' --field 'ORT;C;20' --field 'GEBOREN;D' --field 'BETRAG;N;9;2' \
  --field 'BEMERKUNG;M'
"$cli" append kontakte.dbf NAME='Jürgen Müller' ORT=München GEBOREN=1965-08-21 BETRAG=99.95 \
  BEMERKUNG='Größere Bestellung im Frühjahr.' >/dev/null
"$cli" append kontakte.dbf NAME='Zoë Weiß' ORT=Düsseldorf GEBOREN=1979-02-28 BETRAG=12.50 \
  BEMERKUNG='Ruft zurück.' >/dev/null

"$cli" create sklad.dbf --type foxpro2 --codepage 866 --overwrite \
  --field 'TOVAR;C;30' --field 'KOLVO;N;6' --field 'CENA;N;10;2' --field 'DATA;D' \
  --field 'OPISANIE;M'
"$cli" append sklad.dbf TOVAR='Гвозди 50 мм' KOLVO=1200 CENA=0.35 DATA=2024-02-29 \
  OPISANIE='Ящик по 5 кг.' >/dev/null
"$cli" append sklad.dbf TOVAR='Шурупы по дереву' KOLVO=800 CENA=0.52 DATA=2024-03-01 \
  OPISANIE='Оцинкованные.' >/dev/null

"$cli" create orders.dbf --type vfp --codepage 1251 --overwrite \
  --field 'ORDER_ID;I' --field 'CUSTOMER;C;30' --field 'PLACED;T' --field 'TOTAL;Y' \
  --field 'WEIGHT;B;8;3' --field 'PAID;L' --field 'COMMENT;M'
"$cli" append orders.dbf ORDER_ID=1001 CUSTOMER='ООО «Ромашка»' PLACED='2024-05-17 09:30:00' \
  TOTAL=15999.90 WEIGHT=12.5 PAID=T COMMENT='Доставка до склада.' >/dev/null
"$cli" append orders.dbf ORDER_ID=1002 CUSTOMER='Smith & Sons' PLACED='2024-05-18 14:05:12' \
  TOTAL=250 WEIGHT=0.75 PAID=F COMMENT='Rush order.' >/dev/null
