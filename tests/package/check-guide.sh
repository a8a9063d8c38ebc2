#!/usr/bin/env bash
# check-guide.sh <guide pdf>: the administrator's guide holds its Russian text (Cyrillic
# fonts embedded, text extractable) and the names an administrator looks for.
set -euo pipefail
pdf=$1
text=$(pdftotext -enc UTF-8 "$pdf" -)
status=0
for phrase in "руководство администратора" "Подключение баз данных" "Период блокировки до повторного осмотра" \
              "Папка глобальных настроек" "ebrodex.lanupdate" "version=1.0.1" "filename=EbrodexSetup-1.0.1.exe" \
              "md5=" "EbrodexIndexer.exe" "EbrodexIndexer.exe /card" "EbrodexReport.exe" "Ebrodex.log" "/SILENT /LANG=RU" \
              "ОТСУТСТВУЕТ СОЕДИНЕНИЕ С БАЗОЙ ДАННЫХ" "АЛКОТЕСТЕР НЕ ОБНАРУЖЕН" "Журнал работы" "Отчёт о тестах" \
              "EbrodexPublish.exe" "ftd2xx.dll" "shell:startup" 'C:\ProgramData\Korvath\Ebrodex' \
              "Update to version 1.0.1 installed." "Если обновление не удалось" "(v.1.0.1)" \
              "Контроль терминалов площадки" "EbrodexReport.exe /site" "schtasks /Create /TN EbrodexSite" "AlertUrl"; do
  if ! grep -qF -- "$phrase" <<<"$text"; then
    echo "missing from the guide's text: $phrase" >&2
    status=1
  fi
done
# Written for a site's administrator on Windows: nothing of the build or test machine.
for word in "Wine" "make-update-folder" "md5sum" "tools/"; do
  if grep -qF -- "$word" <<<"$text"; then
    echo "the guide speaks of the build machine: $word" >&2
    status=1
  fi
done
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
images=$(pdfimages -list "$pdf" | tail -n +3 | wc -l)
echo "$pages pages, $images screenshots"
[ "$images" -ge 7 ] || { echo "the guide lost its screenshots" >&2; status=1; }
exit $status
