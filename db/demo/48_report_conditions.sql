-- The condition editor of the function reports offers their result columns: the store's
-- movements (8009) and the amounts per customer and per material (3002, 3003).
UPDATE gfield SET StatisFlag = 1,
       data_type = CASE WHEN fieldid IN ('indigit', 'outdigit', 'price') THEN 'float'
                        WHEN fieldid IN ('totalmoney', 'totalmoney2') THEN 'money'
                        WHEN fieldid = 'DocDate' THEN 'datetime'
                        ELSE 'varchar' END
WHERE formid IN (8009, 3002, 3003) AND headflag = 1;
